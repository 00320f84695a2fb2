// Language files.
#include "quirram/model/files/str_file.h"

namespace drf {

CStrFile::CStrFile(const std::string& path) {
    OpenAs(kFileLanguage, path);
}

}  // namespace drf
