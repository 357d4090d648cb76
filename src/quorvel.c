/* The library's one exported symbol, R_init_quorvel, which R calls once when
 * it loads the package. It sits at the top of src/, where R looks for a
 * package's own sources; the subsystems live in the folders that src/Makevars
 * lists, and the registration itself in routines/init.c. */
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "routines/routines.h"

attribute_visible void R_init_quorvel(DllInfo* dll) { initialise_quorvel(dll); }
