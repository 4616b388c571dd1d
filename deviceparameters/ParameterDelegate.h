#pragma once

#include <QStyledItemDelegate>

class ParameterItemModel;

// Editors for parameter values within the limits of their type: a choice list for
// enumerations and booleans, a spin box for integers that fit one, and a text field with the
// type's length for the rest. What the editor gives is still checked by the parameter model.
class ParameterDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ParameterDelegate(const ParameterItemModel* items, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    const ParameterItemModel* m_items;
};
