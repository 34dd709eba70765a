#pragma once
// The program's heap on transparent huge pages.
//
// A loaded bag keeps hundreds of megabytes in small blocks (frames, decoded
// messages, the bag's index), all of them touched for the first time during
// the load. With the C library's default heap every 4 KiB page of that costs
// a page fault of its own, and on virtual machines a fault costs tens of
// microseconds: for a one-hour recording, several seconds of the load. The C
// library can back its heap with 2 MiB pages instead, but only when told so
// in its environment (GLIBC_TUNABLES) before the process starts.
//
// restartWithHugePageHeap: called first thing in main(), it returns at once
// when the environment already asks for it; otherwise it adds the setting
// and starts the program again in the same process (exec, same arguments,
// same process id). It returns (and the program goes on with the default
// heap) only when that fails.

bool restartWithHugePageHeap(char** argv);
