// A report location or reference: where a report file is or will be, and how it is linked.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace xml {
class CElement;
}

namespace drf {

class IReportSet;

/// A folder (a set key, the standard location "0000000000000000-0" or a local folder), a base
/// href (a URL, a local base folder or empty), the referenced item, the local and enabled flags
/// and the report file name. The paths of a local link keep their case wherever they are
/// written; only remote addresses are folded to lower case. Copies share the folder and href
/// until one of them is given another.
class CLink {
public:
    /// The folder of the standard location.
    static constexpr const char* kStandardFolder = "0000000000000000-0";

    CLink() = default;
    CLink(std::string href, std::string folder)
        : place_(MakePlace(std::move(folder), std::move(href))) {}
    CLink(std::string href, std::string folder, bool local)
        : place_(MakePlace(std::move(folder), std::move(href))), local_(local) {}
    CLink(const CLink&) = default;
    CLink& operator=(const CLink&) = default;
    /// The other is left as a new link.
    CLink(CLink&& other) noexcept
        : place_(std::move(other.place_)),
          item_(std::move(other.item_)),
          local_(std::exchange(other.local_, false)),
          enabled_(std::exchange(other.enabled_, true)),
          file_(std::move(other.file_)) {
        other.item_.clear();
        other.file_.clear();
    }
    CLink& operator=(CLink&& other) noexcept {
        if (this != &other) {
            place_ = std::move(other.place_);
            item_ = std::move(other.item_);
            local_ = std::exchange(other.local_, false);
            enabled_ = std::exchange(other.enabled_, true);
            file_ = std::move(other.file_);
            other.item_.clear();
            other.file_.clear();
        }
        return *this;
    }

    /// Makes the link as a new one; its item and file texts keep their room.
    void Clear() {
        place_.reset();
        item_.clear();
        local_ = false;
        enabled_ = true;
        file_.clear();
    }

    /// Orders by item, folder, href, then file, each case-sensitively; the flags take no part,
    /// so links that differ only in a flag are one entry of a set of links.
    bool operator<(const CLink& other) const;

    const std::string& GetFolder() const { return place_ ? place_->folder : NoText(); }
    void SetFolder(std::string folder);
    const std::string& GetHref() const { return place_ ? place_->href : NoText(); }
    void SetHref(std::string href);
    // A text given by reference is copied into the room the link has; a temporary is taken.
    const std::string& GetItem() const { return item_; }
    void SetItem(const std::string& item) { item_ = item; }
    void SetItem(std::string&& item) { item_ = std::move(item); }
    const std::string& GetFile() const { return file_; }
    void SetFile(const std::string& file) { file_ = file; }
    void SetFile(std::string&& file) { file_ = std::move(file); }
    bool IsLocal() const { return local_; }
    void SetLocal(bool local) { local_ = local; }
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    /// Every "\" becomes "/", then the whole text is turned to lower case (ASCII and Latin-1
    /// letters).
    static std::string Normalize(const std::string& text);

    /// The text the wizard shows and the index page and report head use: href + "/" + folder
    /// when both are given, else whichever is given (href as it stands when alone).
    std::string GetLocation() const;

    /// The address of the report folder: href + "/" + folder (the folder alone when there is no
    /// href), with "file://" in front of a local one that holds no "://".
    std::string GetUrl() const;

    /// Appends a "ref" element holding the item name to `parent`; nothing when the item is
    /// empty. The "ref" gets the report file's address as its "href" unless `set` is excluded
    /// or the link is disabled.
    void WriteRef(const IReportSet& set, xml::CElement& parent) const;

    /// The script package of the referenced set: "talvo.resources" for the standard location
    /// and the standard set, "P<16 hex digits>_<scope>" for a set key, and for any other folder
    /// "P" followed by the folder with every character that cannot stand in a Python name
    /// turned into "_". Always a valid dotted Python name.
    std::string GetPackageName() const;
    /// Whether the link names a package whose modules a report writes: a reference into an
    /// excluded set has no folder, so its referee has no module to import.
    bool HasPackage() const { return !GetFolder().empty(); }

private:
    // Where the reports of a set are: every link into them, and every link a set hands out,
    // holds the same one, so copies share it; it is never changed while shared.
    struct Place {
        std::string folder;
        std::string href;
    };
    static std::shared_ptr<Place> MakePlace(std::string folder, std::string href);
    static const std::string& NoText();

    /// Appends the text to `out` as the link writes it: a local link's paths keep their case, a
    /// remote address is normalised.
    void AppendPrepared(std::string& out, std::string_view text) const;

    std::shared_ptr<Place> place_;
    std::string item_;
    bool local_ = false;
    bool enabled_ = true;
    std::string file_;
};

}  // namespace drf
