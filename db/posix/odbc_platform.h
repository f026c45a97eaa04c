#pragma once

// unixODBC's sql.h brings its own types: nothing to include first.
