# Builds the plain scalar loops instead of the SSE2 ones:
#   R_MAKEVARS_USER=$PWD/tools/scalar-kernels.mk Rscript tools/run-tests.R
CPPFLAGS += -DKIVUND_SCALAR_KERNELS
