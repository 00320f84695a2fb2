// Conversion to another format version and purging of deleted records.
#include "convert.h"

#include <sys/stat.h>

#include <pugixml.hpp>
#include <string_view>

#include "reader.h"
#include "texts.h"
#include "util.h"

namespace dorvan {

// Refusals come first, in the order version, source, kind, records, scope and target. The parsed
// tree is then edited in memory and written once by the last statement, so a refusal leaves the
// target as it was.
VeskErrorCode rewriteFile(const std::string& source, const std::string& targetGiven,
                          uint8_t version, bool purge, bool overwrite, std::string& why) {
    // A purge passes version 0 and skips this test, since it keeps the source's own version.
    if (!purge && (version < kResourceFormatMin || version > kResourceFormatMax))
        return detailed(VESK_ERR_WRONG_VERSION,
                        "Version " + std::to_string(version) +
                            " is no format version this library writes: it writes " +
                            versionsText(kResourceFormatMin, kResourceFormatMax) + ".");
    std::string path = resolvePath(source);
    std::string content;
    if (VeskErrorCode rc = readFile(path, content))
        return rc;
    pugi::xml_document xml;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (VeskErrorCode rc = parseXml(content, xml, &encoding))
        return rc;
    // The kind comes from the content: callers convert backups and temporary copies whose names
    // say nothing.
    VeskFileType kind = rootKind(xml);
    if (kind != VESK_FILE_TYPE && kind != VESK_FILE_FPT && kind != VESK_FILE_LANGUAGE)
        return VESK_ERR_WRONG_FILE_TYPE;
    Document doc;
    doc.path = path;
    Fault fault;
    // The document read here only checks the records and yields the head. The output is made from
    // the XML tree.
    if (VeskErrorCode rc = readDocument(xml, kind, doc, &fault)) {
        why = faultText(fault, content, encoding);
        return rc;
    }
    if (doc.head.scope <= 2 && !superUserKeyPresent())
        return detailed(
            VESK_ERR_ACCESS_DENIED,
            shownPath(path) + " is of standard scope " + std::to_string(doc.head.scope) +
                ": it is written only while HKLM \"SOFTWARE\\Mirabus\\VarselSuperUser\" "
                "exists.");

    // A target named in other case is the file or folder that is there, as for every input path.
    std::string target = resolveTargetPath(targetGiven);
    struct stat st;
    if (!overwrite && ::stat(target.c_str(), &st) == 0)
        return VESK_ERR_DUPLICATE;

    pugi::xml_node root = xml.document_element();
    if (purge) {
        for (pugi::xml_node el = root.first_child(); el;) {
            // Taken before the removal, which destroys `el` and its link to the next sibling.
            pugi::xml_node next = el.next_sibling();
            std::string_view tag = el.name();
            bool record = tag == "nvt" || tag == "cpt" || tag == "enumset" || tag == "fpt";
            // A missing attribute reads as 0, so the record stays. Only direct children of the
            // root are looked at.
            if (record && el.attribute("deleted").as_int(0) == 1)
                root.remove_child(el);
            el = next;
        }
    } else if (version != doc.head.formatMajor) {
        // Version 2 is written as "2.0". A source already of that major version keeps its
        // attribute unchanged.
        root.attribute("version").set_value((std::to_string(version) + ".0").c_str());
    }
    return writeFileAtomic(target, xmlText(xml));
}

}  // namespace dorvan
