/*
 * Binds date text in its stored form when it parses, else unchanged.
 */
#include "store/SqlParam.h"

namespace dovl {

SqlParam SqlParam::DateText(std::string_view text) {
    if (auto d = NormalizeDateText(text)) return SqlParam(*d);
    return SqlParam(std::string(text));
}

}  // namespace dovl
