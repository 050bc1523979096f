// Memory for the documents of a catalogue load. Parsing a descriptor makes
// thousands of small allocations that all end when its document is released;
// taking them from one block and handing the block back whole at once costs a
// fraction of allocating and freeing each (the largest part of a cold load).
//
// Between parse_memory_open and parse_memory_close the XML library takes its
// memory from the block; parse_memory_reset, called once every document
// parsed since the last reset has been released, makes the whole block free
// again. Nothing that outlives a reset may hold library memory: records copy
// their texts with malloc. What does not fit goes to malloc as before, and
// memory from before the block is freed as before. Outside the pair nothing
// changes. Not for use from more than one thread.
#ifndef REGISTRY_PARSE_MEMORY_H
#define REGISTRY_PARSE_MEMORY_H

void parse_memory_open(void);
void parse_memory_reset(void);
void parse_memory_close(void);

// Documents parsed while one of these lives take malloc's memory even
// inside the pair: for one that is kept past the next reset.
int parse_memory_pause(void);  // returns whether the block was in use
void parse_memory_resume(int was_on);
struct parse_memory_outside {
    int was_on = parse_memory_pause();
    parse_memory_outside() = default;
    parse_memory_outside(const parse_memory_outside&) = delete;
    parse_memory_outside& operator=(const parse_memory_outside&) = delete;
    ~parse_memory_outside() { parse_memory_resume(was_on); }
};

#endif
