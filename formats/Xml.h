#pragma once
// XML text for every writer of the module: forbidden characters left out, markup escaped, and the
// text form of Office Open XML strings.

#include <QString>

namespace Xml {

// Text with the characters XML 1.0 forbids removed (controls but tab, LF and CR; lone surrogates;
// U+FFFE and U+FFFF).
QString semProibidos(const QString& texto);

// Element or attribute text: forbidden characters removed, then &, <, > and " escaped (and the
// apostrophe when `apostrofo`).
QString escapar(const QString& texto, bool apostrofo = false);

// An Office Open XML string as readers decode it back: a literal "_xHHHH_" written "_x005F_xHHHH_"
// and a carriage return written "_x000D_" (XML parsers turn a CR into LF). Not yet XML-escaped.
QString ooxml(const QString& texto);

} // namespace Xml
