#pragma once

// One tooltip: the window (or page) it belongs to, the control's object name as a regular
// expression over the whole name, and the text. The expression's captures fill %1, %2 of
// the text, so that one row serves the eight ports of a composed name ("cbbCycleTime3").
// A scope ending in '*' matches every object name that starts with the rest.
struct ToolTipRow
{
    const char* scope;
    const char* name;
    const char* text;
};

struct ToolTipRows
{
    const ToolTipRow* rows;
    int count;
};

ToolTipRows toolTipRows();
