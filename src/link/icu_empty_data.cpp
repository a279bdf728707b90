// ICU's common library linked without its 30 MB data library.
//
// The case mapping and the character properties qelm asks for are compiled
// into the common library; only its data loader still names the data
// library's entry point. This defines that entry point as an empty package
// (a table of contents without entries), as ICU's own stub data library
// does, so nothing else is needed at run time. A lookup of real data (break
// rules, locale data, converters) fails with U_MISSING_RESOURCE_ERROR.
#include <unicode/udata.h>
#include <unicode/utypes.h>

#include <cstdint>

namespace {

struct EmptyDataPackage {
    std::uint16_t header_size;
    std::uint8_t magic1;
    std::uint8_t magic2;
    UDataInfo info;
    char padding[8];
    std::uint32_t entry_count;
    std::uint32_t reserved;
};

static_assert(sizeof(EmptyDataPackage) == 40);

}  // namespace

// The name comes from ICU's own headers (icudt72_dat for ICU 72), so a newer
// ICU gets the name it looks for.
extern "C" const EmptyDataPackage U_ICUDATA_ENTRY_POINT = {
    32,    // the header: these bytes up to the entry count
    0xda,  // magic
    0x27,
    {
        sizeof(UDataInfo),
        0,
        U_IS_BIG_ENDIAN,
        U_CHARSET_FAMILY,
        sizeof(UChar),
        0,
        {'T', 'o', 'C', 'P'},  // a package's table of contents
        {1, 0, 0, 0},
        {0, 0, 0, 0},
    },
    {},
    0,  // no entries
    0,
};
