// Rendering report files to HTML pages with libxslt.
#include "quirram/model/report/report_page.h"

#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlreader.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/atomic_file.h"
#include "platform/base/bounded_file.h"
#include "platform/base/error_text.h"
#include "platform/base/file_system.h"
#include "platform/base/format.h"
#include "platform/base/latin1.h"

namespace quirram {

namespace {

constexpr int kParseOptions = XML_PARSE_NONET;
constexpr const char* kReportFiles[] = {"nvs.xml", "cps.xml", "enums.xml", "fps.xml"};

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
struct StyleFree {
    void operator()(xsltStylesheet* style) const { xsltFreeStylesheet(style); }
};
using StylePtr = std::unique_ptr<xsltStylesheet, StyleFree>;
struct ContextFree {
    void operator()(xsltTransformContext* context) const { xsltFreeTransformContext(context); }
};
struct SecurityFree {
    void operator()(xsltSecurityPrefs* prefs) const { xsltFreeSecurityPrefs(prefs); }
};
struct XmlFree {
    void operator()(void* p) const { xmlFree(p); }
};
template <class T>
using XmlPtr = std::unique_ptr<T, XmlFree>;

const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}
const char* C(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

// The messages of libxml2 and libxslt while one page renders.
std::string* gMessages = nullptr;

void Collect(void*, const char* format, ...) {
    if (gMessages == nullptr) {
        return;
    }
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    *gMessages += buffer;
}

// Stylesheets and the documents they load are read without entities from outside, DTDs or the
// network: a hints file is the user's, but its text is only ever shown. A local file that is
// there but is no regular file is not read at all, as if it were missing: a FIFO with no writer
// would hold the report up for good.
xsltDocLoaderFunc gDefaultLoader = nullptr;

bool IsLocalNonRegularFile(const xmlChar* uri) {
    if (uri == nullptr || xmlStrncmp(uri, X("file://"), 7) != 0) {
        return false;
    }
    XmlPtr<char> path(xmlURIUnescapeString(C(uri) + 7, 0, nullptr));
    struct stat st {};
    return path != nullptr && ::stat(path.get(), &st) == 0 && !S_ISREG(st.st_mode);
}

xmlDocPtr SafeLoader(const xmlChar* uri, xmlDictPtr dict, int options, void* context,
                     xsltLoadType type) {
    if (IsLocalNonRegularFile(uri)) {
        return nullptr;
    }
    options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID);
    return gDefaultLoader(uri, dict, options | XML_PARSE_NONET, context, type);
}

struct Stamp {
    std::string path;
    struct timespec mtime {};
    off_t size = -1;
};

bool StampOf(const std::string& path, Stamp* stamp) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    stamp->path = path;
    stamp->mtime = status.st_mtim;
    stamp->size = status.st_size;
    return true;
}

bool Unchanged(const Stamp& stamp) {
    Stamp now;
    return StampOf(stamp.path, &now) && now.size == stamp.size &&
           now.mtime.tv_sec == stamp.mtime.tv_sec && now.mtime.tv_nsec == stamp.mtime.tv_nsec;
}

// A parsed stylesheet with the files it was read from.
struct CachedStyle {
    StylePtr style;
    std::vector<Stamp> files;
};

void AddFiles(xsltStylesheet* style, std::vector<Stamp>* files) {
    for (; style != nullptr; style = style->next) {
        if (style->doc != nullptr && style->doc->URL != nullptr) {
            Stamp stamp;
            if (StampOf(C(style->doc->URL), &stamp)) {
                files->push_back(stamp);
            }
        }
        for (xsltDocument* doc = style->docList; doc != nullptr; doc = doc->next) {
            Stamp stamp;
            if (doc->doc != nullptr && doc->doc->URL != nullptr &&
                StampOf(C(doc->doc->URL), &stamp)) {
                files->push_back(stamp);
            }
        }
        AddFiles(style->imports, files);
    }
}

class Renderer {
public:
    static Renderer& Get() {
        static Renderer renderer;
        return renderer;
    }

    std::mutex& Mutex() { return mutex_; }

    // The stylesheet at `path`, parsed again when one of its files changed; null with the
    // parser's messages in `err` when it cannot be read.
    xsltStylesheet* Style(const std::string& path, std::string* err) {
        auto it = styles_.find(path);
        if (it != styles_.end()) {
            bool fresh = true;
            for (const Stamp& stamp : it->second.files) {
                fresh = fresh && Unchanged(stamp);
            }
            if (fresh) {
                return it->second.style.get();
            }
            styles_.erase(it);
        }
        Stamp main;
        if (!StampOf(path, &main)) {
            *err = platform::base::format("cannot read the stylesheet %s: %s", path,
                                          platform::base::systemErrorText(errno));
            return nullptr;
        }
        DocPtr doc(xmlReadFile(path.c_str(), nullptr, kParseOptions));
        if (!doc) {
            *err = "cannot read the stylesheet " + path;
            return nullptr;
        }
        StylePtr style(xsltParseStylesheetDoc(doc.get()));
        if (!style) {
            *err = "the stylesheet " + path + " is not valid XSLT";
            return nullptr;
        }
        doc.release();  // the stylesheet owns it now
        CachedStyle cached;
        cached.files.push_back(main);
        AddFiles(style.get(), &cached.files);
        cached.style = std::move(style);
        return styles_.emplace(path, std::move(cached)).first->second.style.get();
    }

private:
    Renderer() {
        xmlInitParser();
        gDefaultLoader = xsltDocDefaultLoader;
        xsltSetLoaderFunc(&SafeLoader);
    }

    std::mutex mutex_;
    std::map<std::string, CachedStyle> styles_;
};

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A path or a file name as a relative URL: every byte that means something in an address
// written as "%XX".
std::string UrlOf(const std::string& path) {
    XmlPtr<xmlChar> escaped(xmlURIEscapeStr(X(path.c_str()), X("/")));
    return escaped ? C(escaped.get()) : path;
}

// The value of the pseudo-attribute `name` in a processing instruction's text.
std::string PseudoAttribute(const std::string& text, const std::string& name) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        size_t p = at + name.size();
        bool startsWord = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t' ||
                          text[at - 1] == '\r' || text[at - 1] == '\n';
        while (p < text.size() && text[p] == ' ') {
            ++p;
        }
        if (!startsWord || p >= text.size() || text[p] != '=') {
            continue;
        }
        ++p;
        while (p < text.size() && text[p] == ' ') {
            ++p;
        }
        if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) {
            return "";
        }
        size_t end = text.find(text[p], p + 1);
        if (end == std::string::npos) {
            return "";
        }
        return text.substr(p + 1, end - p - 1);
    }
    return "";
}

// The stylesheet address of the report document's "xml-stylesheet" instruction.
std::string StylesheetHref(xmlDoc* doc) {
    for (xmlNode* node = doc->children; node != nullptr; node = node->next) {
        if (node->type == XML_PI_NODE && xmlStrcmp(node->name, X("xml-stylesheet")) == 0 &&
            node->content != nullptr) {
            return PseudoAttribute(C(node->content), "href");
        }
    }
    return "";
}

// The stylesheet address of the report file's "xml-stylesheet" instruction, read from its
// prolog alone: a report for remote templates needs no page, and parsing the whole file only to
// learn that would cost as much as writing it. Empty when the prolog cannot be read or names no
// stylesheet; the whole parse then says why.
std::string PrologStylesheetHref(const std::string& reportPath) {
    struct ReaderFree {
        void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
    };
    std::unique_ptr<xmlTextReader, ReaderFree> reader(
        xmlReaderForFile(reportPath.c_str(), nullptr, kParseOptions));
    if (!reader) {
        return "";
    }
    while (xmlTextReaderRead(reader.get()) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        if (type == XML_READER_TYPE_ELEMENT) {
            break;
        }
        const xmlChar* name = xmlTextReaderConstName(reader.get());
        const xmlChar* value = xmlTextReaderConstValue(reader.get());
        if (type == XML_READER_TYPE_PROCESSING_INSTRUCTION && name != nullptr &&
            xmlStrcmp(name, X("xml-stylesheet")) == 0 && value != nullptr) {
            return PseudoAttribute(C(value), "href");
        }
    }
    return "";
}

// The local path of a stylesheet address, or empty for a remote one. Entities in the
// instruction's text are not expanded by the parser: the report writer writes none.
std::string LocalStylesheet(const std::string& href, const std::string& reportFolder) {
    if (href.rfind("file://", 0) == 0) {
        XmlPtr<char> path(xmlURIUnescapeString(href.c_str() + 7, 0, nullptr));
        return path ? path.get() : "";
    }
    if (!HasReportPage(href)) {
        return "";
    }
    if (!href.empty() && href[0] == '/') {
        return href;
    }
    return reportFolder + "/" + href;
}

xmlNode* Child(xmlNode* parent, const char* name) {
    for (xmlNode* node = parent != nullptr ? parent->children : nullptr; node != nullptr;
         node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, X(name)) == 0) {
            return node;
        }
    }
    return nullptr;
}

std::string TextOf(xmlNode* node) {
    if (node == nullptr) {
        return "";
    }
    XmlPtr<xmlChar> text(xmlNodeGetContent(node));
    return text ? C(text.get()) : "";
}

// Where the rendered page links back to: the root index of the report. A set's report folder
// lies in the output folder (or the host's root), so the index is one folder up; a set that
// reports into a folder of its own elsewhere links the output folder's index by its path.
std::string IndexHref(xmlDoc* doc, const std::string& reportFolder) {
    xmlNode* control = Child(xmlDocGetRootElement(doc), "control");
    std::string index = TextOf(Child(control, "html"));
    if (index.empty()) {
        index = "index.html";
    }
    std::string base = TextOf(Child(control, "base"));
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    // The report holds the folder's name as 8-bit text, which the parser hands back as UTF-8;
    // the folder on disk keeps the file system's bytes, so the two are compared as texts.
    const std::string parent =
        platform::base::latin1ToUtf8(platform::base::fileNameToText(FolderOf(reportFolder)));
    if (base.empty() || base.find("://") != std::string::npos || base[0] != '/' || parent == base) {
        return "../" + UrlOf(index);
    }
    // A folder whose name is no UTF-8 on disk is found by its 8-bit bytes.
    std::string folder = base;
    struct stat status {};
    const std::string bytes = platform::base::utf8ToLatin1(base);
    if (bytes != base && ::stat(base.c_str(), &status) != 0 &&
        ::stat(bytes.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        folder = bytes;
    }
    return "file://" + UrlOf(folder + "/" + index);
}

// A page's inputs are read only when they are regular files (a FIFO with no writer would hold
// the report up for good) and no larger than the XML library takes.
constexpr uint64_t kMaxInputBytes = INT_MAX;

platform::base::BoundedRead ReadRegularFile(const std::string& path, std::string* text) {
    return platform::base::readBoundedFile(platform::base::realFileSystem(), path, kMaxInputBytes,
                                           text);
}

// The set's hints file put into the report as /vesk/usage, as the index page's script does.
// The parsed file comes back (null when nothing was put in) under the address by which the
// stylesheet's document('usage.xml') asks for it.
DocPtr AddUsageHints(xmlDoc* doc, const std::string& reportFolder) {
    std::string path = reportFolder + "/usage.xml";
    std::string text;
    if (!ReadRegularFile(path, &text)) {
        return nullptr;
    }
    DocPtr usage(xmlReadMemory(text.data(), static_cast<int>(text.size()), path.c_str(), nullptr,
                               kParseOptions));
    xmlNode* root = usage ? xmlDocGetRootElement(usage.get()) : nullptr;
    if (root == nullptr || xmlStrcmp(root->name, X("usage")) != 0) {
        return nullptr;  // no hints to show
    }
    xmlNode* copy = xmlDocCopyNode(root, doc, 1);
    if (copy == nullptr || xmlAddChild(xmlDocGetRootElement(doc), copy) == nullptr) {
        xmlFreeNode(copy);
        return nullptr;
    }
    XmlPtr<xmlChar> address(xmlBuildURI(X("usage.xml"), doc->URL));
    if (address == nullptr) {
        return nullptr;
    }
    xmlFree(const_cast<xmlChar*>(usage->URL));
    usage->URL = address.release();
    return usage;
}

std::string ReadText(const std::string& path) {
    std::string text;
    if (!ReadRegularFile(path, &text)) {
        text.clear();
    }
    return text;
}

bool WritePage(const std::string& path, const std::string& bytes, std::string* err) {
    return platform::base::writeFileAtomic(path, bytes, platform::base::LineEnds::Crlf, err,
                                           nullptr, 0666, platform::base::Flush::Deferred);
}

// A page that says why the report file has no rendered page, so the index's link is not dead.
std::string FailurePage(const std::string& reportPath, const std::string& reason,
                        const std::string& indexHref) {
    DocPtr doc(htmlNewDocNoDtD(nullptr, nullptr));
    xmlNode* html = xmlNewDocNode(doc.get(), nullptr, X("html"), nullptr);
    xmlDocSetRootElement(doc.get(), html);
    xmlNode* head = xmlNewChild(html, nullptr, X("head"), nullptr);
    xmlNode* meta = xmlNewChild(head, nullptr, X("meta"), nullptr);
    xmlNewProp(meta, X("http-equiv"), X("Content-Type"));
    xmlNewProp(meta, X("content"), X("text/html; charset=UTF-8"));
    xmlNewTextChild(head, nullptr, X("title"), X("Report not rendered"));
    xmlNode* body = xmlNewChild(html, nullptr, X("body"), nullptr);
    xmlNode* back = xmlNewChild(body, nullptr, X("p"), nullptr);
    xmlNewProp(xmlNewTextChild(back, nullptr, X("a"), X("Back to the index")), X("href"),
               X(indexHref.c_str()));
    xmlNewTextChild(body, nullptr, X("h1"), X("Report not rendered"));
    xmlNode* text = xmlNewChild(body, nullptr, X("p"), nullptr);
    xmlNodeAddContent(text, X("The report file "));
    // Named, not linked: a browser shows the report file itself as an empty page.
    xmlNewTextChild(text, nullptr, X("code"), X(NameOf(reportPath).c_str()));
    xmlNodeAddContent(text, X(" could not be rendered to this page: "));
    xmlNodeAddContent(text, X(reason.c_str()));
    xmlNodeAddContent(text, X(". Report the set again once the cause is mended."));
    xmlChar* bytes = nullptr;
    int size = 0;
    htmlDocDumpMemoryFormat(doc.get(), &bytes, &size, 1);
    XmlPtr<xmlChar> owned(bytes);
    return bytes != nullptr ? std::string(C(bytes), static_cast<size_t>(size)) : "";
}

PageResult Fail(const std::string& reportPath, const std::string& reason,
                const std::string& indexHref, std::string* err) {
    std::string text = platform::base::format("%s could not be rendered: %s", reportPath, reason);
    std::string writeError;
    if (!WritePage(ReportPagePath(reportPath), FailurePage(reportPath, reason, indexHref),
                   &writeError)) {
        text += "; " + writeError;
    }
    if (err != nullptr) {
        *err = text;
    }
    return PageResult::Failed;
}

// The reason that the collected messages give: the first line that speaks of an error (a
// message of the libraries is followed by the source line and a caret), else the first line;
// the fallback alone when there is none, else after it.
std::string Reason(const std::string& messages, const std::string& fallback) {
    std::string first;
    std::string error;
    size_t start = 0;
    while (start < messages.size() && error.empty()) {
        size_t end = messages.find('\n', start);
        std::string line = messages.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? messages.size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (first.empty()) {
            first = line;
        }
        if (line.find("error") != std::string::npos) {
            error = line;
        }
    }
    const std::string& line = error.empty() ? first : error;
    return line.empty() ? fallback : fallback + ": " + line;
}

// Collects the libraries' messages while it lives; the renderer's lock is held meanwhile.
class Messages {
public:
    Messages() {
        gMessages = &text_;
        xmlSetGenericErrorFunc(nullptr, &Collect);
        xsltSetGenericErrorFunc(nullptr, &Collect);
    }
    ~Messages() {
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xsltSetGenericErrorFunc(nullptr, nullptr);
        gMessages = nullptr;
    }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace

bool HasReportPage(const std::string& href) {
    return href.rfind("file://", 0) == 0 || href.find("://") == std::string::npos;
}

std::string ReportPagePath(const std::string& reportPath) {
    size_t slash = reportPath.rfind('/');
    size_t dot = reportPath.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        reportPath.compare(dot, std::string::npos, ".xml") == 0) {
        return reportPath.substr(0, dot) + ".html";
    }
    return reportPath + ".html";
}

PageResult RenderReportPage(const std::string& reportPath, std::string* err) {
    Renderer& renderer = Renderer::Get();
    std::lock_guard<std::mutex> lock(renderer.Mutex());
    Messages messages;
    const std::string folder = FolderOf(reportPath);
    const std::string prologHref = PrologStylesheetHref(reportPath);
    if (!prologHref.empty() && !HasReportPage(prologHref)) {
        // The browser takes remote templates itself; an old page would show an old report.
        ::unlink(ReportPagePath(reportPath).c_str());
        return PageResult::NotRendered;
    }

    DocPtr doc(xmlReadFile(reportPath.c_str(), nullptr, kParseOptions));
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        return Fail(reportPath, Reason(messages.Text(), "it cannot be read"), "../index.html", err);
    }
    // Addresses in the report (the hints file, the stylesheet's documents) resolve against it
    // as a URL: a folder name may hold "#" or "%".
    if (!reportPath.empty() && reportPath[0] == '/') {
        xmlFree(const_cast<xmlChar*>(doc->URL));
        doc->URL = xmlStrdup(X(("file://" + UrlOf(reportPath)).c_str()));
    }
    const std::string indexHref = IndexHref(doc.get(), folder);
    const std::string href = StylesheetHref(doc.get());
    if (href.empty()) {
        return Fail(reportPath, "it names no stylesheet", indexHref, err);
    }
    const std::string stylePath = LocalStylesheet(href, folder);
    if (stylePath.empty()) {
        // The browser takes remote templates itself; an old page would show an old report.
        ::unlink(ReportPagePath(reportPath).c_str());
        return PageResult::NotRendered;
    }
    std::string styleError;
    xsltStylesheet* style = renderer.Style(stylePath, &styleError);
    if (style == nullptr) {
        return Fail(reportPath, Reason(messages.Text(), styleError), indexHref, err);
    }

    DocPtr usage = AddUsageHints(doc.get(), folder);
    std::unique_ptr<xsltTransformContext, ContextFree> context(
        xsltNewTransformContext(style, doc.get()));
    std::unique_ptr<xsltSecurityPrefs, SecurityFree> security(xsltNewSecurityPrefs());
    if (!context || !security) {
        return Fail(reportPath, "out of memory", indexHref, err);
    }
    // The hints file read above is the one the stylesheet's document() finds: a large one is
    // not parsed a second time for each page. The context frees it.
    if (usage != nullptr && xsltNewDocument(context.get(), usage.get()) != nullptr) {
        usage.release();
    }
    // The stylesheet reads its own files and the hints file; it writes nothing and goes to no
    // network.
    xsltSetSecurityPrefs(security.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(security.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(security.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(security.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    xsltSetCtxtSecurityPrefs(security.get(), context.get());

    // The page needs nothing beside it: the look of the templates goes into it.
    const std::string css = ReadText(FolderOf(stylePath) + "/zmp.css");
    xsltQuoteOneUserParam(context.get(), X("rendered-page"), X("yes"));
    xsltQuoteOneUserParam(context.get(), X("index-href"), X(indexHref.c_str()));
    xsltQuoteOneUserParam(context.get(), X("inline-css"), X(css.c_str()));

    DocPtr result(
        xsltApplyStylesheetUser(style, doc.get(), nullptr, nullptr, nullptr, context.get()));
    if (!result || context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED) {
        return Fail(reportPath, Reason(messages.Text(), "the stylesheet failed"), indexHref, err);
    }
    xmlChar* bytes = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&bytes, &size, result.get(), style) != 0 || bytes == nullptr) {
        return Fail(reportPath, "the page could not be written out", indexHref, err);
    }
    XmlPtr<xmlChar> owned(bytes);
    std::string writeError;
    if (!WritePage(ReportPagePath(reportPath), std::string(C(bytes), static_cast<size_t>(size)),
                   &writeError)) {
        if (err != nullptr) {
            *err = platform::base::format("%s could not be rendered: %s", reportPath, writeError);
        }
        return PageResult::Failed;
    }
    return PageResult::Rendered;
}

std::string UnreadableHintsReason(const std::string& path) {
    std::string text;
    if (const platform::base::BoundedRead read = ReadRegularFile(path, &text); !read) {
        switch (read.refusal) {
            case platform::base::ReadRefusal::NotRegular:
                return "it is not a regular file";
            case platform::base::ReadRefusal::TooLarge:
                return "it is too large";
            case platform::base::ReadRefusal::None:
                break;
        }
        if (read.error != ENOENT) {
            return platform::base::systemErrorText(read.error);
        }
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? "it is a link to nothing" : "";
    }
    // Quiet: the answer says what is wrong, and the caller may run beside a render.
    DocPtr usage(xmlReadMemory(text.data(), static_cast<int>(text.size()), path.c_str(), nullptr,
                               kParseOptions | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlNode* root = usage ? xmlDocGetRootElement(usage.get()) : nullptr;
    if (root == nullptr) {
        return "it is not well-formed XML";
    }
    if (xmlStrcmp(root->name, X("usage")) != 0) {
        return "it holds no \"usage\" document";
    }
    return "";
}

bool RenderSetPages(const std::string& folder, std::string* err) {
    bool ok = true;
    for (const char* file : kReportFiles) {
        std::string path = folder + "/" + file;
        if (::access(ReportPagePath(path).c_str(), F_OK) != 0) {
            continue;
        }
        std::string error;
        if (RenderReportPage(path, &error) == PageResult::Failed && ok) {
            ok = false;
            if (err != nullptr) {
                *err = error;
            }
        }
    }
    return ok;
}

}  // namespace quirram
