"""Mission results, as the game leaves them in script variable 4."""

MISSION_RESULT_SUCCESS = 0
MISSION_RESULT_FAILURE = 1
MISSION_RESULT_KILLED = 2
MISSION_RESULT_ABORTED = 3
