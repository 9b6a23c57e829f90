// Every Glide entry point softglide defines has exactly the type of its PFN_ declaration.
#include <type_traits>

#include "sg_internal.h"

#define SG_CHECK_TYPE(name, ret, params, bytes) \
  static_assert(std::is_same_v<decltype(&::name), PFN_##name>, #name " does not match PFN_" #name);
GLIDE3_CALLED_FUNCTIONS(SG_CHECK_TYPE)
GLIDE3_UNCALLED_FUNCTIONS(SG_CHECK_TYPE)
GLIDE3_OTHER_FUNCTIONS(SG_CHECK_TYPE)
GLIDE3_EXTENSION_FUNCTIONS(SG_CHECK_TYPE)
#undef SG_CHECK_TYPE
