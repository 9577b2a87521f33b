# AddressSanitizer and UndefinedBehaviorSanitizer build of the package, for
# R_MAKEVARS_USER; any report aborts the process.
CXX17FLAGS = -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
LDFLAGS += -fsanitize=address,undefined
