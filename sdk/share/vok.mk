# The SDK's make include. A project's Makefile names its product and its
# sources, then includes it:
#
#     NAME    := hello
#     SOURCES := src/main.c src/count.c
#     include $(VOK_MK)
#
# and `vok_make ... all` builds, in $(OUT), the application $(NAME), the
# shared library lib$(NAME).so or the static library lib$(NAME).a, as the
# project type (vok_make -p) says, with dependency files and the flags of the
# build configuration. C++ sources (.cpp, .cc, .cxx) are compiled with $(CXX)
# and then the product is linked with it. CPPFLAGS, CFLAGS, CXXFLAGS,
# LDFLAGS and LDLIBS are the project's own: they come after the SDK's flags.
# On make's command line, such a variable replaces the project's value (a
# makefile's `CPPFLAGS += -Iinclude` included); EXTRA_CPPFLAGS, EXTRA_CFLAGS,
# EXTRA_CXXFLAGS, EXTRA_LDFLAGS and EXTRA_LDLIBS are for the command line:
# they come after the project's own, so `vok_make ... EXTRA_CPPFLAGS=-DX`
# adds to them. `clean` removes what `all` made.
#
# Without NAME it only provides the variables, for a project that runs a
# build of its own (another project's Makefile, a configure script):
#
#   CC CXX AR RANLIB STRIP  the target's tools
#   CROSS_COMPILE           the prefix of the target's binutils, empty for
#                           the host ($(CROSS_COMPILE)objcopy)
#   TARGET_TRIPLET          the GNU triplet of the target (a configure
#                           script's --host=$(TARGET_TRIPLET))
#   EMULATOR                what runs the target's programs here, empty for
#                           the host: a test rule runs $(EMULATOR) ./prog
#   PKG_CONFIG              pkg-config, which for a device finds the
#                           sysroot's libraries only (PKG_CONFIG_SYSROOT_DIR
#                           and PKG_CONFIG_LIBDIR are in the environment):
#                           $(shell $(PKG_CONFIG) --cflags --libs sqlite3)
#   SDK_CFLAGS SDK_LDFLAGS  everything the sysroot needs; each one alone
#                           serves for compiling, for linking and for both
#   CONFIG_CFLAGS           the build configuration's flags: -O0 -g for
#                           Debug, -O2 -DNDEBUG for Release
#   BUILD_CONFIG OUT PROJECT_TYPE ARCH APP_ID SDK_PATH SYSROOT
#
# The SDK's build action passes them in make's environment, so a makefile
# (or a sub-make) that sets one of them for itself keeps its own value. Run
# without the SDK (make VOK_MK=<this file>), it builds for the host with
# make's own tools into Debug/.

BUILD_CONFIG ?= Debug
OUT ?= $(BUILD_CONFIG)
PROJECT_TYPE ?= app
RANLIB ?= ranlib
STRIP ?= strip
PKG_CONFIG ?= pkg-config

ifeq ($(BUILD_CONFIG),Release)
CONFIG_CFLAGS := -O2 -DNDEBUG
else
CONFIG_CFLAGS := -O0 -g
endif

ifneq ($(strip $(NAME)),)

# The project's makefiles and this one: a changed rule rebuilds everything.
# ($(VOK_MK) escapes its blanks, while MAKEFILE_LIST holds its words.)
VOK_MAKEFILES := $(filter-out $(subst \ , ,$(VOK_MK)),$(MAKEFILE_LIST)) $(VOK_MK)

VOK_OBJS := $(addprefix $(OUT)/obj/,$(addsuffix .o,$(basename $(SOURCES))))
VOK_LINK = $(if $(filter %.cpp %.cc %.cxx,$(SOURCES)),$(CXX),$(CC))

ifeq ($(PROJECT_TYPE),sharedLib)
PRODUCT := $(OUT)/lib$(NAME).so
VOK_PIC := -fPIC
else ifeq ($(PROJECT_TYPE),staticLib)
PRODUCT := $(OUT)/lib$(NAME).a
else
PRODUCT := $(OUT)/$(NAME)
endif

VOK_CFLAGS = $(strip $(CONFIG_CFLAGS) $(VOK_PIC) $(SDK_CFLAGS))
VOK_LDFLAGS = $(strip $(SDK_LDFLAGS) $(LDFLAGS) $(EXTRA_LDFLAGS))
VOK_LDLIBS = $(strip $(LDLIBS) $(EXTRA_LDLIBS))
VOK_CPPFLAGS = $(strip $(CPPFLAGS) $(EXTRA_CPPFLAGS))
# Each tool writes beside its product, under the name with .tmp added, and
# the file takes the product's name only once the tool succeeded: a tool
# killed halfway (even with the whole build, where make cannot clean up)
# leaves no product that looks up to date. Dependency files go first, so
# that a new object never stands beside an old one.
VOK_DEP = $(@:.o=.d)
VOK_COMPILE.c = $(CC) -MMD -MP -MF $(VOK_DEP).tmp -MT $@ $(VOK_CPPFLAGS) $(VOK_CFLAGS) $(CFLAGS) $(EXTRA_CFLAGS) -c -o $@.tmp $<
VOK_COMPILE.cxx = $(CXX) -MMD -MP -MF $(VOK_DEP).tmp -MT $@ $(VOK_CPPFLAGS) $(VOK_CFLAGS) $(CXXFLAGS) $(EXTRA_CXXFLAGS) -c -o $@.tmp $<
# A compiler or launcher that succeeds without writing anything (a launcher
# "echo") must not leave a build that looks done, nor a bare complaint of mv.
VOK_NOT_MADE = { echo "vok.mk: $@ was not made, though the commands for it succeeded$(if \
  $(VOK_COMPILER_LAUNCHER), (the compiler launcher: VOK_COMPILER_LAUNCHER=$(VOK_COMPILER_LAUNCHER)))" >&2; exit 1; }
VOK_PLACE_OBJ = @test -e $@.tmp || $(VOK_NOT_MADE); mv -f $(VOK_DEP).tmp $(VOK_DEP) && mv -f $@.tmp $@
VOK_PLACE = @test -e $@.tmp || $(VOK_NOT_MADE); mv -f $@.tmp $@

all: $(PRODUCT)

$(OUT)/$(NAME): $(VOK_OBJS)
	$(VOK_LINK) $(VOK_LDFLAGS) -o $@.tmp $^ $(VOK_LDLIBS)
	$(VOK_PLACE)

$(OUT)/lib$(NAME).so: $(VOK_OBJS)
	$(VOK_LINK) -shared $(VOK_LDFLAGS) -o $@.tmp $^ $(VOK_LDLIBS)
	$(VOK_PLACE)

$(OUT)/lib$(NAME).a: $(VOK_OBJS)
	@rm -f $@.tmp
	$(AR) rcs $@.tmp $^
	$(VOK_PLACE)

$(OUT)/obj/%.o: %.c $(VOK_MAKEFILES)
	@mkdir -p $(@D)
	$(VOK_COMPILE.c)
	$(VOK_PLACE_OBJ)
$(OUT)/obj/%.o: %.cpp $(VOK_MAKEFILES)
	@mkdir -p $(@D)
	$(VOK_COMPILE.cxx)
	$(VOK_PLACE_OBJ)
$(OUT)/obj/%.o: %.cc $(VOK_MAKEFILES)
	@mkdir -p $(@D)
	$(VOK_COMPILE.cxx)
	$(VOK_PLACE_OBJ)
$(OUT)/obj/%.o: %.cxx $(VOK_MAKEFILES)
	@mkdir -p $(@D)
	$(VOK_COMPILE.cxx)
	$(VOK_PLACE_OBJ)

clean:
	rm -rf $(OUT)/obj $(PRODUCT) $(PRODUCT).tmp

.PHONY: all clean
# A recipe that fails takes its half-made target with it.
.DELETE_ON_ERROR:
-include $(VOK_OBJS:.o=.d)

endif
