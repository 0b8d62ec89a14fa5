// Calls into modules that are not built yet.
//
// Each function here has the name and arguments its own module will have
// and does nothing (or answers the neutral value). When the module lands,
// its functions are deleted from here and the callers include the module's
// own header instead. Nothing in this file counts as built.
#pragma once
