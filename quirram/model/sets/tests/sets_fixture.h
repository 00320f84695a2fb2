// Builds small catalogs for the set and report tests, and a fake item factory.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/format.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/links/cross_reference.h"
#include "quirram/model/sets/catalog.h"
#include "quirram/model/sets/set.h"
#include "test_support.h"

namespace setstest {

/// One set of a fixture catalog: files in `folder` named `base` + extension.
struct FixtureSet {
    // Relative to the catalog's root. Sets naming the same folder text share one folder entry, and
    // so one folder number.
    std::string folder;
    std::string base;
    // Goes unescaped into the head and the catalog's file entries, so it must already be valid
    // inside a quoted XML attribute.
    std::string pid;
    unsigned scope;
    // Switches the .typ and .fpt files on or off, both on disk and in the catalog. The .enu file
    // is written whatever these say.
    bool typ = true;
    bool fpt = true;
    /// Indexes of network variable types; counts of configuration property types,
    /// enumerations and profiles.
    std::vector<unsigned> nvts = {1};
    // Counts run from index 1, so cpts = 2 writes indexes 1 and 2, and 0 writes none. Gaps are
    // possible only in nvts, which lists its indexes.
    unsigned cpts = 1, enums = 0, fpts = 1;
    /// The description string's text.
    std::string description = "Fixture set";
};

// The same head goes into every file of a set, so their pid and scope agree. The desc and creator
// values pair the scope with a string index: scope 3 gives "3:1" and "3:2", matching the strings
// numbered 1 and 2 in the .enu file.
inline std::string head(const FixtureSet& s) {
    return platform::base::format(
        "<head pid=\"%s\" scope=\"%u\" data=\"1.02\" stamp=\"2025-06-02 14:10:00\" "
        "title=\"t\" url=\"http://example.invalid/x\" desc=\"%u:1\" creator=\"%u:2\"/>",
        s.pid, s.scope, s.scope, s.scope);
}

/// Writes the files and a "vesk.cat" listing them (in the order given) into `root`.
/// `before` and `after` are catalog lines put before and after the listed files, `folders`
/// folders listed after those of the sets.
inline void writeCatalog(const std::string& root, const std::vector<FixtureSet>& sets,
                         const std::vector<std::string>& before = {},
                         const std::vector<std::string>& after = {},
                         const std::vector<std::string>& extraFolders = {}) {
    std::vector<std::string> folders;
    // File entries are gathered here because the folder entries come first in the catalog, and
    // their list is complete only after the last set.
    std::string files;
    // Gives a folder its 1-based position in order of first use, adding it when new. Folders "a",
    // "b", "a" yield 1, 2, 1.
    auto folderNumber = [&](const std::string& folder) {
        for (size_t i = 0; i < folders.size(); ++i) {
            if (folders[i] == folder) {
                return i + 1;
            }
        }
        folders.push_back(folder);
        return folders.size();
    };
    auto xmlAttr = [](const std::string& text) { return xml::EscapeAttribute(text); };
    for (const FixtureSet& s : sets) {
        std::filesystem::create_directories(root + "/" + s.folder);
        std::string dir = root + "/" + s.folder + "/";
        size_t folder = folderNumber(s.folder);
        // Adds one file entry to the catalog text, with the pid and scope that the file's own head
        // carries. It is called right after each file is written, so the listing order follows the
        // writing order: .typ, .fpt, .enu.
        auto list = [&](unsigned kind, const std::string& name) {
            files += platform::base::format(
                "  <file kind=\"%u\" folder=\"%u\" name=\"%s\" pid=\"%s\" scope=\"%u\" "
                "data=\"1.02\" mtime=\"0\"/>\n",
                kind, static_cast<unsigned>(folder), xmlAttr(name), s.pid, s.scope);
        };
        if (s.typ) {
            std::string body =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<types version=\"2.0\">\n" + head(s) +
                "\n";
            // Indexes are written as listed, neither sorted nor checked, so a test can leave gaps
            // or repeat one.
            for (unsigned i : s.nvts) {
                body += platform::base::format("<nvt idx=\"%u\" name=\"UNVT_n%u\"><uchar/></nvt>\n",
                                               i, i);
            }
            for (unsigned i = 1; i <= s.cpts; ++i) {
                body += platform::base::format(
                    "<cpt idx=\"%u\" name=\"UCPT_c%u\" min=\"00\" max=\"FF\" "
                    "def=\"00\"><uchar/></cpt>\n",
                    i, i);
            }
            for (unsigned i = 1; i <= s.enums; ++i) {
                body += platform::base::format(
                    "<enumset idx=\"%u\" name=\"e%u_t\" hfile=\"e.h\"><m v=\"0\" "
                    "name=\"E_A\"/></enumset>\n",
                    i, i);
            }
            body += "</types>\n";
            testsupport::writeFile(dir + s.base + ".typ", body);
            list(3, s.base + ".typ");
        }
        if (s.fpt) {
            std::string body =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<profiles version=\"2.0\">\n" +
                head(s) + "\n";
            for (unsigned i = 1; i <= s.fpts; ++i) {
                // The key is 20000 plus the index, the same rule FakeFactory uses to turn a key
                // back into an index.
                body += platform::base::format("<fpt idx=\"%u\" key=\"%u\" name=\"UFPT_p%u\"/>\n",
                                               i, 20000 + i, i);
            }
            body += "</profiles>\n";
            testsupport::writeFile(dir + s.base + ".fpt", body);
            list(4, s.base + ".fpt");
        }
        // Holds the two strings the head points to. The description is escaped as element text, so
        // it may contain markup characters.
        std::string strings =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings version=\"2.0\">\n" + head(s) +
            "\n<lang code=\"enu\"><s i=\"1\">" + xml::EscapeText(s.description) +
            "</s><s i=\"2\">Fixture maker</s></lang>\n</strings>\n";
        testsupport::writeFile(dir + s.base + ".enu", strings);
        list(2, s.base + ".enu");
    }
    std::string cat = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog version=\"1.0\">\n";
    for (const std::string& f : folders) {
        cat += "  <folder path=\"" + xmlAttr(f) + "\"/>\n";
    }
    // These take the numbers after the sets' folders: with two set folders the first extra one is
    // number 3. They are not compared with the earlier ones, so a repeated path gets a second
    // entry.
    for (const std::string& f : extraFolders) {
        cat += "  <folder path=\"" + xmlAttr(f) + "\"/>\n";
    }
    // Lines go in verbatim, between the folder entries and the file entries, so the caller
    // supplies complete, escaped XML.
    for (const std::string& line : before) {
        cat += line + "\n";
    }
    cat += files;
    for (const std::string& line : after) {
        cat += line + "\n";
    }
    cat += "</catalog>\n";
    testsupport::writeFile(root + "/vesk.cat", cat);
}

/// An item of the fake factory: "<prefix><index>", key 20000 + index, and the references it
/// resolves (kind, file kind, scope, index).
class FakeItem : public drf::CSetItem {
public:
    struct Ref {
        uint32_t kind, fileKind, scope, index;
    };
    FakeItem(std::string name, uint32_t index, uint32_t key)
        : name_(std::move(name)), index_(index), key_(key) {}
    const std::string& GetItemName() const override { return name_; }
    void RenameItem(const std::string& name) override { name_ = name; }
    uint32_t GetItemIndex() const override { return index_; }
    uint32_t GetItemKey() const override { return key_; }
    drf::CReportable& GetReportable() override { return reportable_; }
    // Tries each reference in order and records the outcome instead of stopping. It answers true
    // even when a link fails, so a test must look at resolved for the result. A second call
    // appends to the earlier results.
    bool ResolveItemReferences(drf::CCatalog& catalog, drf::CSet& set, uint32_t& counter) override {
        for (const Ref& r : refs) {
            // A fresh cross reference for each link keeps the recorded target from carrying over
            // from the one before.
            drf::CCrossReference xref(set, name_, "x.xml");
            drf::CReportable* referee = nullptr;
            std::string err;
            bool ok = catalog.ResolveLink(set, r.kind, r.fileKind, r.scope, r.index, counter, xref,
                                          &referee, &err);
            resolved.push_back({ok, xref.GetTo(), err});
        }
        return true;
    }
    bool WriteItemXml(drf::CSet&, xml::CElement& items, xml::CElement& strings,
                      std::string*) override {
        xml::CElement* e = items.AddChild(xml::CElement("item"));
        e->SetAttribute(xml::CAttribute("id", name_));
        // The key depends on the index alone, so "nvt1" and "cpt1" both use "9-1". Whichever is
        // written second into the same strings element adds its item but no second string.
        std::string key = "9-" + std::to_string(index_);
        if (!strings.HasKey(key)) {
            strings.MarkKey(key);
            xml::CElement* s = strings.AddChild(xml::CElement("string", "text of " + name_));
            s->SetAttribute(xml::CAttribute("id", key));
        }
        return true;
    }
    // Reports success without writing anything.
    bool WriteItemScript(drf::CSet&, serpa::CFile&, std::string*) override { return true; }
    std::string GetScriptClassName() const override { return name_; }

    struct Resolved {
        bool ok;
        drf::CLink to;
        std::string err;
    };
    // Filled by FakeFactory from its own table when the item is made; a test may also set it
    // directly before resolving.
    std::vector<Ref> refs;
    std::vector<Resolved> resolved;

private:
    std::string name_;
    uint32_t index_;
    uint32_t key_;
    drf::CReportable reportable_;
};

/// Makes FakeItems for every index the library validates; names "nvt1", "cpt1", "enum1",
/// "fpt1"; by name the number after the prefix. Installed while it lives.
class FakeFactory : public drf::IItemFactory {
public:
    // Installs itself and keeps the factory that was there, which the destructor puts back. Nested
    // instances must therefore end in reverse order of creation.
    FakeFactory() : previous_(drf::SetItemFactory(this)) {}
    ~FakeFactory() override { drf::SetItemFactory(previous_); }

    std::unique_ptr<drf::CSetItem> LoadItem(uint32_t kind, drf::CCatalog&, drf::CSet& set,
                                            const drf::CRscFile&,
                                            const drf::ItemRequest& request) override {
        // Indexed by kind, which must lie between 0 and 4.
        static const char* prefixes[] = {"", "nvt", "cpt", "enum", "fpt"};
        uint32_t index = request.number;
        // Key 20003 means index 3. A key of 20000 or less becomes 0, which is refused below.
        if (request.by == drf::ItemRequest::kByKey) {
            index = request.number > 20000 ? request.number - 20000 : 0;
        } else if (request.by == drf::ItemRequest::kByName) {
            std::string prefix = prefixes[kind];
            // A name without the kind's prefix is turned down before the call is recorded, so it
            // leaves no trace in calls.
            if (request.name.rfind(prefix, 0) != 0) {
                return nullptr;
            }
            // "nvt12" gives 12. A name with no digits after the prefix gives 0 and so fails below.
            index = static_cast<uint32_t>(std::atoi(request.name.c_str() + prefix.size()));
        }
        // Recorded before the failure test, so calls also shows the loads that answer null.
        calls.push_back({set.GetLabel(), kind, index});
        if (index == 0 || failing.count(index) != 0) {
            return nullptr;
        }
        // The name is rebuilt from the index, so a request for "nvt007" yields an item named
        // "nvt7".
        auto item = std::make_unique<FakeItem>(prefixes[kind] + std::to_string(index), index,
                                               20000 + index);
        auto it = refs.find({set.GetLabel(), kind, index});
        if (it != refs.end()) {
            // The item gets a copy, so changing the table later does not affect items already
            // made.
            item->refs = it->second;
        }
        return item;
    }

    struct Call {
        std::string set;
        uint32_t kind;
        uint32_t index;
    };
    std::vector<Call> calls;
    // Holds bare indexes: an entry of 2 makes index 2 fail for every set and kind.
    std::set<uint32_t> failing;
    // Keyed by set label, kind and index, the same three values that calls records.
    std::map<std::tuple<std::string, uint32_t, uint32_t>, std::vector<FakeItem::Ref>> refs;

private:
    drf::IItemFactory* previous_;
};

}  // namespace setstest
