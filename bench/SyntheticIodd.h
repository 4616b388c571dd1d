#pragma once

#include <QByteArray>

// An IODD made up for measurements: variables of every kind with choices, ranges and texts,
// menus of twenty variables each, and a second language, until it holds at least minVariables
// variables and the whole document at least minBytes bytes. Indexes from 0x40 on.
QByteArray syntheticIodd(int minVariables, qsizetype minBytes);
