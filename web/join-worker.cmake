# Writes OUTPUT: one function holding the module (MODULE) and the worker's script (WORKER),
# so that the page can start the worker from the function's own text.
file(READ ${MODULE} module)
file(READ ${WORKER} worker)
file(WRITE ${OUTPUT} "// Generated from masstools.js and worker.js by the build.\nfunction masstoolsWorkerMain() {\n")
file(APPEND ${OUTPUT} "${module}")
file(APPEND ${OUTPUT} "\n")
file(APPEND ${OUTPUT} "${worker}")
file(APPEND ${OUTPUT} "\n}\n")
