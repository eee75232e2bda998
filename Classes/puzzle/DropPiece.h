// The drop-piece puzzle in one include: its rules engine and its stage catalogue.
#pragma once

#include "Classes/puzzle/GameLogic.h"
#include "Classes/puzzle/rules/GameStage.h"
#include "Classes/puzzle/rules/StageCatalog.h"
