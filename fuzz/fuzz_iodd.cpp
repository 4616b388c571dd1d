// An IODD from anywhere: the parser must refuse or accept it whole, and every variable it
// accepts must decode any answer and round-trip its own values.
#include "deviceparameters/IoddPackage.h"
#include "deviceparameters/IoddParser.h"
#include "deviceparameters/ValueCodec.h"

#include <cstddef>
#include <cstdint>

namespace {

// A refused parse must name an error and carry no variables; an accepted one is checked variable
// by variable.
void exercise(const IoddParseResult& parsed, const QByteArray& answer)
{
    if (!parsed.ok()) {
        if (parsed.firstError().isEmpty() || !parsed.document.variables.isEmpty())
            __builtin_trap();
        return;
    }
    for (const ParameterVariable& v : parsed.document.variables) {
        if (!v.type || v.type->octetLength() > DataType::kMaxOctets)
            __builtin_trap();
        // The answer is capped at 255 bytes; a failed decode must say why.
        const DecodedValue any = ValueCodec::decode(*v.type, answer.left(255));
        if (!any.ok && any.error.isEmpty())
            __builtin_trap();
        for (const RecordItem& item : v.type->items)
            ValueCodec::decodeItem(*v.type, answer, item.subindex);
        if (v.defaultValue.isEmpty())
            continue;
        const EncodedValue encoded = ValueCodec::encode(*v.type, v.defaultValue);
        // An encoded default must be exactly the type's octet length, except strings and octet
        // strings whose fixedLength is 0, whose length varies.
        if (encoded.ok && v.type->kind != DataType::Kind::String &&
            encoded.octets.size() != v.type->octetLength() &&
            !(v.type->kind == DataType::Kind::OctetString && v.type->fixedLength == 0))
            __builtin_trap();
        // What encoding produced must also decode.
        if (encoded.ok && !ValueCodec::decode(*v.type, encoded.octets).ok)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A zip is read as a package and its XML parsed with "en", the whole input serving as the
    // answer; a package that cannot be read must give an error.
    if (IoddPackage::looksLikeZip(bytes)) {
        IoddPackage package;
        if (package.read(bytes, QStringLiteral("fuzz.zip")))
            exercise(IoddParser::parse(package.xml(), package.xmlName(), QStringLiteral("en")),
                     bytes);
        else if (package.error().isEmpty())
            __builtin_trap();
        return 0;
    }
    // Plain XML is parsed with "de", and its last 16 bytes serve as the answer.
    exercise(IoddParser::parse(bytes, QStringLiteral("fuzz.xml"), QStringLiteral("de")),
             bytes.right(16));
    return 0;
}
