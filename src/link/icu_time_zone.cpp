// ICU's common archive is compiled for executables. Two of its functions,
// uprv_timezone and uprv_tzname, read the C library's variables `__timezone`
// and `tzname` directly, which code in a shared object cannot do. Only ICU's
// time zone classes call them, and they live in its i18n library, which qelm
// does not link. The _qelm module therefore binds those two names to these
// stand-ins (--defsym, cmake/StaticLinking.cmake); nothing reads them. The
// native command does the same, so it exports nothing for the C library.
extern "C" {
long qelm_icu_timezone = 0;
char* qelm_icu_tzname[2] = {nullptr, nullptr};
}
