# AddressSanitizer and UndefinedBehaviorSanitizer build of the package, for
# R_MAKEVARS_USER; any report aborts the process. float-cast-overflow (a
# double converted to an integer type that cannot hold it), which
# -fsanitize=undefined leaves out, is asked for by name.
CXX17FLAGS = -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
LDFLAGS += -fsanitize=address,undefined,float-cast-overflow
