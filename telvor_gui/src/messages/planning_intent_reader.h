#pragma once
// PlanningIntentReader: the reader of "/planning_intent": the latest layout,
// then V4 down to V1.

#include <quor_msgs/planning_intent.h>

#include "messages/message_family_reader.h"
#include "messages/planning_intent_family.h"
#include "messages/planning_intent_layouts.h"

namespace telvor_gui {

using PlanningIntentReader = MessageFamily<
    quor_msgs::PlanningIntent, StoredLayout<quor_msgs::PlanningIntent, kPlanningIntentFormatLatest>,
    ConvertedLayout<PlanningIntentV4, kPlanningIntentFormatV4, &convertPlanningIntentV4>,
    ConvertedLayout<PlanningIntentV3, kPlanningIntentFormatV3, &convertPlanningIntentV3>,
    ConvertedLayout<PlanningIntentV2, kPlanningIntentFormatV2, &convertPlanningIntentV2>,
    ConvertedLayout<PlanningIntentV1, kPlanningIntentFormatV1, &convertPlanningIntentV1>>;

}  // namespace telvor_gui
