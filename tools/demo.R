# The package's main job on the example shipped with it: read a YAML file into
# an R value, show that value, and write it back as YAML on the console.
library(quorvel)

path <- system.file("extdata", "config.yaml", package = "quorvel")
cat("Reading", path, "\n\n")
config <- read_yaml(path)
str(config)

cat("\nWritten back as YAML:\n\n")
write_yaml(config)
