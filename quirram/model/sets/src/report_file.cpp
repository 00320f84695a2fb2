// Reading back the items of an existing report file.
#include "quirram/model/sets/report_file.h"

#include <sys/stat.h>

#include <cerrno>

#include <pugixml.hpp>

#include "platform/base/file_system.h"

namespace drf {

// Collects the item ids from an existing XML report: the path version tells a missing file from an
// unreadable one, then hands the bytes to the buffer version, which parses them and demands a vesk
// root.
ReportedItems ReadReportedItemsIn(const std::string& bytes, std::set<std::string>* names) {
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto)) {
        return ReportedItems::kUnreadable;
    }
    pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "vesk") {
        return ReportedItems::kUnreadable;
    }
    for (pugi::xml_node item : root.child("items").children()) {
        if (item.type() == pugi::node_element && names != nullptr) {
            // An element without an id adds an empty name, because pugixml gives an empty string
            // for a missing attribute.
            names->insert(item.attribute("id").value());
        }
    }
    return ReportedItems::kRead;
}

ReportedItems ReadReportedItems(const std::string& path, std::set<std::string>* names) {
    struct stat status {};
    // Just ENOENT counts as no file; after another stat failure the read is still tried and
    // decides the result.
    if (::stat(path.c_str(), &status) != 0 && errno == ENOENT) {
        return ReportedItems::kNoFile;
    }
    std::string bytes;
    if (!platform::base::readWholeFile(platform::base::realFileSystem(), path, &bytes)) {
        return ReportedItems::kUnreadable;
    }
    return ReadReportedItemsIn(bytes, names);
}

}  // namespace drf
