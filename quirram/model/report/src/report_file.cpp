// Reading back the item count of an existing report file.
#include "quirram/model/report/report_file.h"

#include <pugixml.hpp>

#include "platform/base/file_system.h"

namespace quirram {

// Counts the elements directly under "items" in a report's "vesk" root, giving -1 when the file
// cannot be read or parsed or has another root.
int CountReportedItemsIn(const std::string& bytes) {
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto)) {
        return -1;
    }
    pugi::xml_node root = doc.child("vesk");
    if (!root) {
        return -1;
    }
    int count = 0;
    // Without an "items" element pugixml yields a null node with no children, so the count is 0,
    // not -1.
    for (pugi::xml_node item : root.child("items").children()) {
        if (item.type() == pugi::node_element) {
            ++count;
        }
    }
    return count;
}

int CountReportedItems(const std::string& path) {
    std::string bytes;
    if (!platform::base::readWholeFile(platform::base::realFileSystem(), path, &bytes)) {
        return -1;
    }
    return CountReportedItemsIn(bytes);
}

}  // namespace quirram
