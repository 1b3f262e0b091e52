// The second status monitor's 21 status boxes: the StatusWord bit each
// shows, its component name and its caption. Bit 16 and bits 22 to 31
// have no box.
#pragma once
#include <cstdint>

namespace crvn::forms {

struct StatusBox {
  int bit;
  const char* name;
  const char* caption;  // UTF-8
};

inline constexpr StatusBox kStatusBoxes[] = {
    {0, "XMoving", "X Moving"},
    {1, "YMoving", "Y Moving"},
    {2, "ZMoving", "Z Moving"},
    {3, "AMoving", "A Moving"},
    {4, "BMoving", "B Moving"},
    {5, "BufEmpty", "Buf. Empty"},
    {6, "BufFreeze", "Buf. Freeze"},
    {7, "AU", "Arret Urgence"},
    {8, "Locked", "Locked"},
    {9, "CourseLimit", "Course limit"},
    {10, "Homing", "Home en cours"},
    {11, "HomeError", "Home Error"},
    {12, "Probing", "Probe en cours"},
    {13, "ProbeError", "Probe Error"},
    {14, "EEWriting", "EE Writing"},
    {15, "EEWriteError", "EE Write Error"},
    {17, "Overrided", "Overrided"},
    {18, "OverrideEnable", "Override activé"},
    {19, "WaitingInput", "Waiting Input"},
    {20, "WaitInputError", "Wait Input Error"},
    {21, "THCEnable", "THC Actif"},
};

inline constexpr int kStatusBoxCount = sizeof kStatusBoxes / sizeof kStatusBoxes[0];

}  // namespace crvn::forms
