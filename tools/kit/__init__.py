"""The mission kit: writers for the files and registry values the game
programs are given by their front end, and small models of the game's own
rules (the script language) for test expectations.

Standard library only; nothing here is shared with the C++ programs, so a
misreading of a format on either side shows up as a failing test.
"""
