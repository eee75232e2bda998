// How many CPUs this process may run on: its affinity mask (taskset, a container's CPU set), not
// every CPU the machine has, so pools sized from it neither crowd a few cores nor leave any idle.
#pragma once

// At least 1.
int usableCores();
