#pragma once
// Raw DEFLATE (RFC 1951, no zlib or gzip wrapper) decoded into memory or streamed to a sink.

#include <QByteArray>
#include <QtGlobal>

#include <functional>

namespace Inflate {

// The decoded bytes, or an empty array on any failure (malformed or truncated stream, output beyond
// maxSize). expectedSize only sizes the first allocation.
QByteArray rawDeflate(const QByteArray& data, int expectedSize, int maxSize);

// Hands the decoded bytes to sink in chunks of about 4 MiB (the last 32 KiB are held back until the
// end); true when the final block was decoded, the output stayed within maxSize and every call of the
// sink returned true. What was handed to the sink before a failure stays handed.
bool rawDeflateToSink(const QByteArray& data, const std::function<bool(const char*, qint64)>& sink,
                      qint64 maxSize);

} // namespace Inflate
