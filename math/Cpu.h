#pragma once

// Whether the packed-arithmetic fast paths (point transform, sine deformer, NURBS evaluation)
// may run: 1 or 0, computed once per process.
int cpu_has_sse();

// Tests run both code paths: 0 or 1 forces the answer, -1 goes back to the processor's own.
void cpu_set_sse_override(int value);
