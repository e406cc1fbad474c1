#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace gfx {

struct FreeTypeLibraryRelease {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FreeTypeFaceRelease {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// A FreeType library and a face opened in one, each released with FreeType's own call. A face
// must go before the library it was opened in.
using FreeTypeLibrary = std::unique_ptr<FT_LibraryRec_, FreeTypeLibraryRelease>;
using FreeTypeFace = std::unique_ptr<FT_FaceRec_, FreeTypeFaceRelease>;

// FreeType's own words for one of its error codes ("invalid outline").
const char* FreeTypeErrorText(FT_Error error);

} // namespace gfx
