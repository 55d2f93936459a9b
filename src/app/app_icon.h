#pragma once

#include <QIcon>

// The program's own icon: a database on a violet tile, drawn for whatever size is asked.
QIcon applicationIcon();
