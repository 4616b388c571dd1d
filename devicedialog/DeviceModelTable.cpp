/*
 * Looks up device models by product ID in two constant tables. findFirst searches only the
 * standalone modules; findSecond searches those first and then the extension modules, so module
 * entries take precedence. Each lookup returns a pointer into static storage that stays valid for
 * the whole run.
 */
#include "devicedialog/DeviceModelTable.h"

namespace {

using F = FrameKind;
using C = ChoiceKind;

// Several products share one frame design; QS0510, for example, uses the QS0310 frame with 16
// channels and 8 ports.
constexpr DeviceModel kModules[] = {
    {"QS0110", F::QS0110, 4, 4, "DI", C::DI},      {"QS0210", F::QS0210, 8, 8, "DI", C::DI},
    {"QS0310", F::QS0310, 16, 8, "DI", C::DI},     {"QS0410", F::QS0410, 8, 4, "DI", C::DI},
    {"QS0510", F::QS0310, 16, 8, "DI", C::DI},     {"QS0511", F::QS0210, 8, 8, "DI", C::DI},
    {"QS0512", F::QS0210, 8, 8, "DO", C::DO},      {"QS0513", F::QS0310, 16, 8, "DO", C::DO},
    {"QS0810", F::QS1410, 16, 8, "DI", C::DI},     {"QS0910", F::QS1410, 16, 8, "DI", C::DI},
    {"QS0911", F::QS1410, 16, 8, "DO", C::DO},     {"QS0912", F::QS1310, 16, 8, "DI", C::DI},
    {"QS0913", F::QS1410, 16, 8, "DIDO", C::DIDO}, {"QS0915", F::QS1310, 16, 8, "DIDO", C::DIDO},
    {"QS1210", F::QS1410, 16, 8, "DO", C::DO},     {"QS1310", F::QS1310, 16, 8, "DIDO", C::DIDO},
    {"QS1410", F::QS1410, 16, 8, "DIDO", C::DIDO}, {"QS1510", F::QS1510, 8, 8, "DIDO", C::DIDO},
    {"QS1710", F::QS1710, 16, 1, "DIDO", C::DIDO}, {"QS1711", F::QS1710, 16, 1, "DI", C::DI},
    {"QS1712", F::QS1810, 32, 1, "DI", C::DI},     {"QS1713", F::QS1810, 32, 1, "DO", C::DO},
    {"QS2810", F::QS1710, 16, 1, "DIDO", C::DIDO}, {"QS2811", F::QS1710, 16, 1, "DI", C::DI},
    {"QS2812", F::QS1810, 32, 1, "DI", C::DI},     {"QS2813", F::QS1810, 32, 1, "DO", C::DO},
};

// Extension modules never stand alone.
constexpr DeviceModel kExtensions[] = {
    {"QS1010", F::QS1410, 8, 8, "DIDO", C::DIDO},
    {"QS1110", F::QS1410, 8, 8, "DIDO", C::DIDO},
    {"QS2910", F::QS1410, 32, 1, "DO", C::DO},
    {"QS2930", F::QS1410, 0, 0, "", C::None},
};

// Linear search with an exact, case-sensitive comparison; the first match wins, and an unknown or
// empty ID gives null.
template <std::size_t N>
const DeviceModel* find(const DeviceModel (&table)[N], const QString& productId)
{
    for (const DeviceModel& model : table) {
        if (productId == QLatin1String(model.productId))
            return &model;
    }
    return nullptr;
}

} // namespace

const DeviceModel* DeviceModelTable::findFirst(const QString& productId)
{
    return find(kModules, productId);
}

const DeviceModel* DeviceModelTable::findSecond(const QString& productId)
{
    // The extension table is searched only when no module matched.
    if (const DeviceModel* model = find(kModules, productId))
        return model;
    return find(kExtensions, productId);
}
