#include "formats/Inflate.h"

namespace Inflate {

QByteArray rawDeflate(const QByteArray&, int, int) { return {}; }
bool rawDeflateToSink(const QByteArray&, const std::function<bool(const char*, qint64)>&, qint64)
{
    return false;
}

} // namespace Inflate
