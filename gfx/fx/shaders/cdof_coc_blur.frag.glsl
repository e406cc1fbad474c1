#version 460

const float nearBlurOffsets[18] = float[](0.0, 1.4953705027, 3.4891992113, 5.4830312105, 7.4768683759, 9.4707125766,
                                          11.4645656736, 13.4584295168, 15.4523059431, 17.4461967743, 19.4661974725,
                                          21.4627427973, 23.4592916956, 25.455844494, 27.4524015179, 29.4489630909,
                                          31.445529535, 33.4421011704);
const float nearBlurWeights[18] = float[](0.033245, 0.0659162217, 0.0636705814, 0.0598194658, 0.0546642566,
                                          0.0485871646, 0.0420045997, 0.0353207015, 0.0288880982, 0.0229808311,
                                          0.0177815511, 0.013382297, 0.0097960001, 0.0069746748, 0.0048301008,
                                          0.0032534598, 0.0021315311, 0.0013582974);

// With `nearOnly`, in-focus and far-plane values count as 0.
float nearSample(sampler2D source, vec2 coord, bool nearOnly) {
    float c = texture(source, coord).r;
    return nearOnly && c >= 0.0 ? 0.0 : abs(c);
}

// One direction of the separable Gaussian of the near-plane circle of confusion; `reach` widens
// it with the near plane's largest blur.
float nearCoCBlur(sampler2D source, vec2 coord, vec2 step, float reach, bool nearOnly) {
    float sum = nearSample(source, coord, nearOnly) * nearBlurWeights[0];
    for (int i = 1; i < 18; ++i) {
        vec2 offset = step * reach * 0.8 * nearBlurOffsets[i];
        sum += (nearSample(source, coord + offset, nearOnly) + nearSample(source, coord - offset, nearOnly)) *
               nearBlurWeights[i];
    }
    return clamp(sum, 0.0, 1.0);
}
