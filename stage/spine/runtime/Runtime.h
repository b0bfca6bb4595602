#pragma once

// The whole skeletal animation runtime.
#include "stage/spine/runtime/Animation.h"
#include "stage/spine/runtime/AnimationState.h"
#include "stage/spine/runtime/Atlas.h"
#include "stage/spine/runtime/Extension.h"
#include "stage/spine/runtime/Skeleton.h"
#include "stage/spine/runtime/SkeletonData.h"
#include "stage/spine/runtime/SkeletonJson.h"
