#pragma once
// The program's heap: on transparent huge pages, in one arena.
//
// A loaded bag keeps hundreds of megabytes in small blocks (frames, decoded
// messages, the bag's index), all of them touched for the first time during
// the load. With the C library's default heap every 4 KiB page of that costs
// a page fault of its own, and on virtual machines a fault costs tens of
// microseconds: for a one-hour recording, several seconds of the load. The C
// library can back its heap with 2 MiB pages instead, but only when told so
// in its environment (GLIBC_TUNABLES) before the process starts.
//
// The load runs beside the window's thread. By default the C library gives
// each thread that allocates a heap of its own (an arena), made of regions
// that it maps, grows and unmaps as they fill and empty: the load's decodes
// then meet freshly cleared pages again and again (a load of a million
// small messages took 1.5 times as long), and its memory lies in another
// heap than the window's, which the window's frees of a replaced bag do not
// reach. Every thread here allocates from the one heap: the load is the
// only thread that allocates much at a time.
//
// setUpProgramHeap: called first thing in main(). When the environment does
// not yet ask for huge pages it adds the setting and starts the program
// again in the same process (exec, same arguments, same process id, and
// the name it was started under, which ps, top, pgrep and killall show);
// the program goes on with the default pages only when that fails. Then it
// keeps every thread on one arena.

void setUpProgramHeap(char** argv);
