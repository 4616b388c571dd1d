/*
 * Supplies the value editors for a ParameterItemModel. createEditor picks the editor from the type
 * of the row's entry. setEditorData fills it from the entry's valueText, taking the raw number out
 * of a shown text such as "name (number)". setModelData turns the editor's content back into text
 * and passes it to the model's setData, which makes the final check. Combo items carry that raw
 * text as their data, so findData can match it against the current value.
 */
#include "deviceparameters/ParameterDelegate.h"

#include "deviceparameters/ParameterEntry.h"
#include "deviceparameters/ParameterItemModel.h"
#include "deviceparameters/ValueCodec.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

namespace {

using Kind = DataType::Kind;

// The raw number of a shown value: "fast (5000)" gives "5000".
QString numberOf(const QString& shown)
{
    // Only a text that ends with ")" is cut, and it is cut at the last "(". "a (b) c" stays as it
    // is.
    const qsizetype open = shown.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && shown.endsWith(QLatin1Char(')')))
        return shown.mid(open + 1, shown.size() - open - 2);
    return shown;
}

// The 31-bit limit keeps both the unsigned maximum, 2147483647, and the signed range inside the
// int range of QSpinBox.
bool fitsSpinBox(const DataType& type)
{
    return (type.kind == Kind::UInteger || type.kind == Kind::Integer) && type.bitLength <= 31;
}

} // namespace

ParameterDelegate::ParameterDelegate(const ParameterItemModel* items, QObject* parent)
    : QStyledItemDelegate(parent), m_items(items)
{}

QWidget* ParameterDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const ParameterEntry* entry = m_items->entry(index);
    const DataType* type = entry ? entry->type() : nullptr;
    // Group rows and rows without a type get the default editor.
    if (type == nullptr)
        return QStyledItemDelegate::createEditor(parent, option, index);
    if (!type->singleValues.isEmpty() || type->kind == Kind::Boolean) {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("cbbParameterValue"));
        // A Boolean without its own choices gets a plain false/true list.
        if (type->singleValues.isEmpty()) {
            box->addItem(QStringLiteral("false"), QStringLiteral("false"));
            box->addItem(QStringLiteral("true"), QStringLiteral("true"));
        }
        for (const SingleValue& choice : type->singleValues) {
            // Bool choices are spelled "true"/"false", the same spelling as the default list and
            // parseValue.
            const QString value =
                choice.value.typeId() == QMetaType::Bool
                    ? (choice.value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                    : choice.value.toString();
            box->addItem(QStringLiteral("%1 (%2)").arg(choice.name, value), value);
        }
        return box;
    }
    // With two or more allowed ranges a spin box cannot express the gaps, so a text field is used
    // instead.
    if (fitsSpinBox(*type) && type->valueRanges.size() <= 1) {
        auto* spin = new QSpinBox(parent);
        spin->setObjectName(QStringLiteral("spnParameterValue"));
        qlonglong low = ValueCodec::minimum(*type).toLongLong();
        qlonglong high = ValueCodec::maximum(*type).toLongLong();
        if (type->valueRanges.size() == 1) {
            low = type->valueRanges.first().lower.toLongLong();
            high = type->valueRanges.first().upper.toLongLong();
        }
        // Range ends were parsed against the same bitLength, so the int casts keep their values
        // for types that fit a spin box.
        spin->setRange(int(low), int(high));
        return spin;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edtParameterValue"));
    // A String may hold fixedLength characters. An OctetString gets three characters per octet, so
    // 4 octets allow 12.
    if (type->kind == Kind::String)
        edit->setMaxLength(type->fixedLength);
    else if (type->kind == Kind::OctetString && type->fixedLength > 0)
        edit->setMaxLength(type->fixedLength * 3);
    return edit;
}

void ParameterDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const ParameterEntry* entry = m_items->entry(index);
    const QString shown = entry ? entry->valueText : QString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const QString current = numberOf(shown);
        const int at = box->findData(current);
        // A current value that is not among the choices selects the first item.
        box->setCurrentIndex(at >= 0 ? at : 0);
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        bool ok = false;
        const int value = numberOf(shown).toInt(&ok);
        // A text that is not a number starts the spin box at its minimum.
        spin->setValue(ok ? value : spin->minimum());
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // String values are shown whole, because a string can itself end in parentheses.
        edit->setText(entry && entry->type() && entry->type()->kind == Kind::String
                          ? shown
                          : numberOf(shown));
    }
}

void ParameterDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const
{
    QString text;
    if (auto* box = qobject_cast<QComboBox*>(editor))
        text = box->currentData().toString();
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        text = QString::number(spin->value());
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        text = edit->text();
    // The model may still refuse the text; ParameterItemModel::setData reports that through
    // writeRefused.
    model->setData(index, text, Qt::EditRole);
}
