// The block that ends every item module.
#include "quirram/model/serpa/test_block.h"

#include "quirram/model/serpa/file.h"

namespace serpa {

void addTestBlock(CFile& module, const std::string& className) {
    CFile::CSegment* block = module.AddSegmentBack(false);
    block->AddEmptyLines(2);
    // Each line's level is a change of indent, so the block's body stays one level in.
    block->Print(0, "if __name__ == '__main__':");
    block->Print(+1, "# unit test code");
    block->Print(0, "item = %s()", className);
    block->Print(0, "pass");
}

}  // namespace serpa
