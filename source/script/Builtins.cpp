// Placeholder until the builtins land.
#include "Builtins.h"
namespace partiva
{
const std::array<Builtin, builtinCount> builtins {};
const std::string_view referenceIntroduction {};
std::string scriptReferenceText() { return {}; }
}
