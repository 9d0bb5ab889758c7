#pragma once

// Top-level record ids of a demo script; the reader skips any other id.
enum ScriptRecordId {
  kRecordVisual1Part = 0,
  kRecordVisual2Part = 1,
  kRecordTransition = 2,
  kRecordMusicPart = 3,
  kRecordSynchro = 4,
};
