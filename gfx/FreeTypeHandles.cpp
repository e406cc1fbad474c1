#include "gfx/FreeTypeHandles.h"

namespace gfx {

// FreeType's error list, read as a switch over its codes: the way its documentation gives for a
// library built without its own error strings (FT_Error_String is then null).
const char* FreeTypeErrorText(FT_Error error) {
#undef FTERRORS_H_
#define FT_ERROR_START_LIST switch (error) {
#define FT_ERRORDEF(name, code, text)                                                                                  \
    case code:                                                                                                         \
        return text;
#define FT_ERROR_END_LIST                                                                                              \
    }                                                                                                                  \
    return "unknown error";
#include FT_ERRORS_H
}

} // namespace gfx
