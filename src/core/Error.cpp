#include "core/Error.h"

namespace tambrell {

Error::Scope Error::GetScope(int code) {
    if (code == 0) return Scope::Success;
    if (code == 2001 || code == 2002 || (code >= 2502 && code <= 2506) || code == 3002) return Scope::Expected;
    if (code == 3001) return Scope::AuthServer;
    if (code == 9001 || code == 9002) return Scope::Connection;
    return Scope::Unexpected;
}

} // namespace tambrell
