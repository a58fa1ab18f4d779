#pragma once
// The main window's sections (the app model's) and the storage screens.

#include "Model/ModelTypes.h"

enum class StorageSection { overview, projects, files, storage, history };
