#pragma once
// PlanningStateReader: the reader of "/planning_state" and
// "/internal/planning_state": the latest layout, then V14 down to V1. Every
// layout, the latest too, is converted into telvor_gui::PlanningState.

#include <quor_msgs/planning_state.h>

#include "messages/message_family_reader.h"
#include "messages/planning_state.h"
#include "messages/planning_state_family.h"
#include "messages/planning_state_layouts.h"

namespace telvor_gui {

using PlanningStateReader = MessageFamily<
    PlanningState,
    ConvertedLayout<quor_msgs::PlanningState, kPlanningStateFormatLatest, &convertPlanningState>,
    ConvertedLayout<PlanningStateV14, kPlanningStateFormatV14, &convertPlanningStateV14>,
    ConvertedLayout<PlanningStateV13, kPlanningStateFormatV13, &convertPlanningStateV13>,
    ConvertedLayout<PlanningStateV12, kPlanningStateFormatV12, &convertPlanningStateV12>,
    ConvertedLayout<PlanningStateV11, kPlanningStateFormatV11, &convertPlanningStateV11>,
    ConvertedLayout<PlanningStateV10, kPlanningStateFormatV10, &convertPlanningStateV10>,
    ConvertedLayout<PlanningStateV9, kPlanningStateFormatV9, &convertPlanningStateV9>,
    ConvertedLayout<PlanningStateV8, kPlanningStateFormatV8, &convertPlanningStateV8>,
    ConvertedLayout<PlanningStateV7, kPlanningStateFormatV7, &convertPlanningStateV7>,
    ConvertedLayout<PlanningStateV6, kPlanningStateFormatV6, &convertPlanningStateV6>,
    ConvertedLayout<PlanningStateV5, kPlanningStateFormatV5, &convertPlanningStateV5>,
    ConvertedLayout<PlanningStateV4, kPlanningStateFormatV4, &convertPlanningStateV4>,
    ConvertedLayout<PlanningStateV3, kPlanningStateFormatV3, &convertPlanningStateV3>,
    ConvertedLayout<PlanningStateV2, kPlanningStateFormatV2, &convertPlanningStateV2>,
    ConvertedLayout<PlanningStateV1, kPlanningStateFormatV1, &convertPlanningStateV1>>;

}  // namespace telvor_gui
