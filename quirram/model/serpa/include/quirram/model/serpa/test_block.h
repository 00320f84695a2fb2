// The block that ends every item module: instantiating the class when run as a program.
#pragma once

#include <string>

namespace serpa {

class CFile;

/// Appends a segment with two blank lines and
///   if __name__ == '__main__':
///       # unit test code
///       item = <className>()
///       pass
void addTestBlock(CFile& module, const std::string& className);

}  // namespace serpa
