#pragma once
// The main window's sections (the app model's) and the storage screens.

// moc needs none of the model's types and cannot read the standard library's concepts they
// bring in.
#ifndef Q_MOC_RUN
#include "Model/ModelTypes.h"
#endif

enum class StorageSection { overview, projects, files, storage, history };
