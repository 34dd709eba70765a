#pragma once
// JackParams: the jack of the robot (the plate that lifts racks) as the map
// view draws it on the robot footprint: its width and length, and the
// signed shift of its centre from the robot's centre along its length, all
// in metres. The display options keep these three values (settings
// sub-group "jack"); the jack dialog edits a copy.

struct JackParams {
  float jackWidth = 0.36f;
  float jackLength = 0.64f;
  float jackOffsetToRobot = 0.019f;
};
