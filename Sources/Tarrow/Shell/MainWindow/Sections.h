#pragma once
// The main window's sections (the app model's) and the storage screens (the storage model's).

// moc needs none of the models' types and cannot read the standard library's concepts they
// bring in.
#ifndef Q_MOC_RUN
#include "Model/ModelTypes.h"
#include "Storage/StorageChoices.h"
#endif
